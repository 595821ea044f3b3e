# bash completion for tavrolin: the options, and the kind of file each place takes.
_tavrolin() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local images='@(png|PNG|jpg|JPG|jpeg|JPEG|gif|GIF|tga|TGA|bmp|BMP|pnm|PNM|ppm|PPM|pgm|PGM|psd|PSD|pic|PIC)'

  case $prev in
    -s|-m) return ;;  # w,h: nothing to complete
    -f) _filedir '@(aco|ase|pal|gpl|hex|txt|gif|png|jpg|tga|bmp|psd)'; return ;;
    -r|-p) _filedir "$images"; return ;;
  esac

  # Count the positional arguments before this one: options end at the second of them.
  local i positional=0 layout=0
  for ((i = 1; i < COMP_CWORD; ++i)); do
    case ${COMP_WORDS[i]} in
      -s|-m|-f|-r|-p) [[ $positional -lt 2 ]] && ((++i)) ;;
      -l) [[ $positional -lt 2 ]] && layout=1 ;;
      -?*) [[ $positional -lt 2 ]] || ((++positional)) ;;
      *) ((++positional)) ;;
    esac
  done

  if [[ $positional -lt 2 && $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-s -m -f -r -p -t -e -l' -- "$cur"))
    return
  fi
  case $positional in
    0) if [[ $layout = 1 ]]; then _filedir; else _filedir '@(csv|CSV)'; fi ;;
    1) if [[ $layout = 1 ]]; then _filedir '@(csv|CSV)'; else _filedir '@(png|PNG)'; fi ;;
    *) [[ $layout = 1 ]] || _filedir "$images" ;;
  esac
} && complete -F _tavrolin tavrolin
