# bash completion for kaviron                              -*- shell-script -*-
#
# Everything offered comes from the program being completed: option names
# and what each takes from the "Options:" list of `kaviron --help`, styles
# and the values an option takes besides its word ("-f FROM|auto") from its
# usage line, format names from `kaviron --list-formats`.  An option or
# format added to the program completes without a change here.
#
# What an option's value completes to follows the word --help shows for it:
# FORMAT gives format names, STYLE styles, DIR directories, N and NAME
# nothing, NAME=FORMAT a format after the "=", anything else file names.

# The program to ask: the command being completed when it can be run
# (build/kaviron, ~/bin/kaviron), else kaviron from PATH.
_kaviron_program()
{
    local program=${1/#\~/$HOME}
    if [[ $program == */* ]]; then
        [[ -x $program ]] && { printf '%s\n' "$program"; return; }
    elif type -P -- "$program" >/dev/null 2>&1; then
        printf '%s\n' "$program"
        return
    fi
    type -P kaviron 2>/dev/null
}

# Sets _kaviron_option_args: option name -> the word --help shows for its
# value ("" for a flag); _kaviron_extra: option name -> the values the usage
# line gives beside that word; _kaviron_styles: the choices of -s.
_kaviron_read_help()
{
    local program=$1 line in_options=0 word arg names head extra i
    local option_line='^ {2,9}(-[^ ].*)$'
    local style_choices='-s ([a-z]+(\|[a-z]+)+)'
    local extra_values='^[A-Z]+\|([a-z|]+)\]?$'
    local -A usage_extra=()
    _kaviron_option_args=()
    _kaviron_extra=()
    _kaviron_styles=()
    while IFS= read -r line; do
        if [[ $line == "Options:" ]]; then
            in_options=1
        elif [[ -z $line ]]; then
            in_options=0
        elif ((!in_options)); then
            # "-f FROM|auto" on a usage line: auto besides the formats.
            read -r -a head <<<"$line"
            for ((i = 0; i + 1 < ${#head[@]}; i++)); do
                word=${head[i]#[}
                if [[ $word == -* && ${head[i + 1]} =~ $extra_values ]]; then
                    usage_extra[$word]=${BASH_REMATCH[1]//|/ }
                fi
            done
        elif [[ $line =~ $option_line ]]; then
            # "-f, --from FORMAT    text": names, then the value's word.
            names=() arg=""
            read -r -a head <<<"${BASH_REMATCH[1]%%  *}"
            for word in "${head[@]}"; do
                if [[ $word == -* ]]; then
                    names+=("${word%,}")
                else
                    arg=$word
                fi
            done
            extra=""
            for word in "${names[@]}"; do
                extra+=${usage_extra[$word]-}
            done
            for word in "${names[@]}"; do
                _kaviron_option_args[$word]=$arg
                _kaviron_extra[$word]=$extra
            done
        fi
        if ((${#_kaviron_styles[@]} == 0)) && [[ $line =~ $style_choices ]]; then
            IFS='|' read -r -a _kaviron_styles <<<"${BASH_REMATCH[1]}"
        fi
    done < <("$program" --help 2>/dev/null)
}

_kaviron_formats()
{
    local name rest
    while read -r name rest; do
        [[ -n $name ]] && printf '%s\n' "$name"
    done < <("$1" --list-formats 2>/dev/null)
}

# Completes CUR as the value of an option whose --help word is ARG and
# whose usage gives the values EXTRA besides.
_kaviron_value()
{
    local program=$1 arg=$2 cur=$3 extra=${4-}
    case $arg in
        FORMAT)
            mapfile -t COMPREPLY < <(compgen -W "$(_kaviron_formats "$program") $extra" -- "$cur")
            ;;
        STYLE)
            mapfile -t COMPREPLY < <(compgen -W "${_kaviron_styles[*]}" -- "$cur")
            ;;
        N | NAME) ;;
        DIR)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            ;;
        *=FORMAT)
            if [[ $cur == *=* ]]; then
                mapfile -t COMPREPLY < <(compgen -P "${cur%%=*}=" -W "$(_kaviron_formats "$program")" -- "${cur#*=}")
            fi
            ;;
        *)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
    esac
}

_kaviron()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev="" option
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local program
    program=$(_kaviron_program "${1:-kaviron}") || return 0
    local -A _kaviron_option_args _kaviron_extra
    local -a _kaviron_styles
    _kaviron_read_help "$program"

    # "--from=m" arrives as "--from" "=" "m" where "=" breaks words, or
    # whole where it does not.
    if [[ $cur == "=" && $prev == --* ]]; then
        option=$prev cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        if [[ -n ${_kaviron_option_args[$option]-} ]]; then
            _kaviron_value "$program" "${_kaviron_option_args[$option]}" "${cur#*=}" "${_kaviron_extra[$option]-}"
            local i
            for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$option=${COMPREPLY[i]}"; done
        fi
        return 0
    elif [[ -n ${_kaviron_option_args[$prev]-} ]]; then
        option=$prev
    fi
    if [[ -n $option ]]; then
        [[ -n ${_kaviron_option_args[$option]-} ]] &&
            _kaviron_value "$program" "${_kaviron_option_args[$option]}" "$cur" "${_kaviron_extra[$option]-}"
        return 0
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${!_kaviron_option_args[*]}" -- "$cur")
        return 0
    fi
    # Input files, of either command line.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
} &&
    complete -F _kaviron kaviron

# ex: filetype=sh
