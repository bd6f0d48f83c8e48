# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion of logprocess-batch and logprocess: the options are read from the command's own
# --help (the indented lines after "Options:", so that prose that starts with an option is not
# taken for one), so that a new option completes without a change here; the value of an option
# shown with "=FILE" completes as a file name. Installed under both commands' names.
_harvane_logprocess() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev="" option=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--settings=FILE" reaches here split at "=": the option, "=", then the value (if any).
  if [[ $cur == "=" ]]; then
    option=$prev
    cur=""
  elif [[ $prev == "=" ]] && ((COMP_CWORD >= 2)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  else
    option=$prev
  fi

  local help line words="" files=" " in_options=false
  help=$("${COMP_WORDS[0]}" --help 2> /dev/null) || return 0
  while IFS= read -r line; do
    if [[ $line == "Options:" ]]; then
      in_options=true
      continue
    fi
    [[ $line == " "* ]] || in_options=false
    if $in_options && [[ $line =~ ^\ +((-[[:alnum:]]),\ )?(--[[:alnum:]-]+)(=FILE)? ]]; then
      words+=" ${BASH_REMATCH[3]} ${BASH_REMATCH[2]}"
      [[ -n ${BASH_REMATCH[4]} ]] && files+="${BASH_REMATCH[3]} ${BASH_REMATCH[2]} "
    fi
  done <<< "$help"

  COMPREPLY=()
  if [[ -n $option && $files == *" $option "* ]]; then
    compopt -o filenames 2> /dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
  fi
  return 0
}
complete -F _harvane_logprocess logprocess-batch logprocess
