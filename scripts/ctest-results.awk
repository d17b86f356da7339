# Reads ctest's console output and prints one line per test: its name and how it ended
# (Passed, Failed, Timeout, Skipped, Not, Exception...).
/ Test +#[0-9]+: / {
  line = $0
  sub(/.* Test +#[0-9]+: /, "", line)
  name = line
  sub(/ .*/, "", name)
  status = substr(line, length(name) + 1)
  sub(/^ \.*/, "", status)
  gsub(/^[ *]+/, "", status)
  split(status, word, /[ :]/)
  print name, word[1]
}
