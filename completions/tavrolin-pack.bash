# bash completion for tavrolin-pack: its long options, and what each option's value is.
_tavrolin_pack() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local images='@(png|PNG|jpg|JPG|jpeg|JPEG|gif|GIF|tga|TGA|bmp|BMP|pnm|PNM|ppm|PPM|pgm|PGM|psd|PSD|pic|PIC)'

  # Options may come anywhere before a "--"; every word after it is an input.
  local i
  for ((i = 1; i < COMP_CWORD; ++i)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _filedir
      return
    fi
  done

  # bash splits "--format=ha" at the "=": the option is the word before it.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  case $prev in
    --format) COMPREPLY=($(compgen -W 'hash array pixi aseprite' -- "$cur")); return ;;
    --pivot|--fps|--grid|--max-size|--max-input-pixels|--padding|--border|--extrude|--transparent-index) return ;;  # numbers
    --css-prefix) return ;;  # any text
    --bit-depth) COMPREPLY=($(compgen -W '1 2 4 8' -- "$cur")); return ;;
    --compress) COMPREPLY=($(compgen -W 'default fast best' -- "$cur")); return ;;
    -j|--jobs) return ;;  # a number
    --godot) COMPREPLY=($(compgen -W '3 4' -- "$cur")); return ;;
    --sheet|--swap-index|--swap-lut) _filedir '@(png|PNG)'; return ;;
    --data) _filedir '@(json|JSON|tres|atlas|plist|css)'; return ;;
    --list) _filedir '@(csv|CSV)'; return ;;
    --depfile) _filedir; return ;;
    --palette) _filedir '@(aco|ase|pal|gpl|hex|txt|gif|png|jpg|tga|bmp|psd)'; return ;;
    --exact-palette|--swap-palette) _filedir '@(aco|ase|pal|gpl|hex|txt|gif)'; return ;;
    --replace|--variant) _filedir "$images"; return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--sheet --data --format --pivot --no-animations --fps --godot --css-prefix --multi-atlas --list --repack --depfile
      --grid --keep-empty --skip-empty --trim --rotate --max-size --pot --max-input-pixels --padding --border
      --extrude
      --truecolor --palette --replace --variant --exact-palette --transparent-index
      --quantize --premultiply --bleed
      --strict-palette --bit-depth --swap-index --swap-lut --swap-palette --jobs --compress --quiet --help
      --version' -- "$cur"))
    return
  fi
  _filedir  # sprite files and folders
} && complete -F _tavrolin_pack tavrolin-pack
