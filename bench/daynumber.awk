# The day number of an entry's date field (MM-DD-YY, any separators), days since
# 1900-01-01 as the benchmark's today is given: the rule both mawk yardsticks age by.
# Given to mawk before the script that uses it: mawk -f daynumber.awk -f SCRIPT.
function daynumber(text,    d, i, c, m, dd, y) {
  d = ""
  for (i = 1; i <= length(text); i++) { c = substr(text, i, 1); if (c ~ /[0-9]/) d = d c }
  m = substr(d, 1, 2) + 0; dd = substr(d, 3, 2) + 0; y = substr(d, 5, 2) + 0
  y += (y < 78) ? 2000 : 1900
  if (m > 2) m -= 3; else { m += 9; y -= 1 }
  return int((y - 1900) * 1461 / 4) + int((m * 153 + 2) / 5) + dd + 58
}
