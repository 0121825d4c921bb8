# zsh -f zsh_candidates.zsh FPATH_DIR LINE...: for each LINE, the candidates zsh's completion
# offers with the cursor at its end, sorted and on one line. One interactive zsh in a
# pseudo-terminal takes the lines in turn; compadd is wrapped to print what it adds, and a
# function run after each completion marks its end. (Used by completion.sh.)
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='>' PROMPT_EOL_MARK=''; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() { local -a hits; builtin compadd -A hits "$@"; print -rl -- "<<"${^hits}">>"; builtin compadd "$@"; }'
# The markers are written split ("DO""NE") so that the echo of these lines never matches.
zpty -w z 'completed() { print -r -- "<<DO""NE>>"; }'
zpty -w z 'complete() { comppostfuncs=(completed); zle complete-word; }; zle -N complete'
zpty -w z 'bindkey "^I" complete; print RE""ADY'
zpty -r -m z out '*READY*'
shift
for line; do
  zpty -w -n z "$line"$'\t'
  zpty -r -m z out '*<<DONE>>*'
  zpty -w -n z $'\C-u' # the next line starts empty
  out=${out//$'\r'}
  hits=(${${(M)${(s:<<:)out}:#*>>*}%%>>*}) # each <<MATCH>>
  hits=(${hits:#DONE})
  print -r -- "${(j: :)${(@ou)hits}}"
done
zpty -d z
