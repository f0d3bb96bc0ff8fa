# The work of a report run, done by mawk, as the yardstick of the benchmark:
# classify every line, take the date field of entry lines, compute its age in days,
# cut lines to 100 characters, write report lines for expired entries, copy each
# listing into a temporary file and rename it over the listing.
#   mawk -v today=DAYNUMBER -v numdays=730 -v report=FILE -f daynumber.awk -f reference.awk LISTING...
BEGIN { RS = "\r\n"; ORS = "\r\n"; inexpired = 0 }

FNR == 1 {
  if (out != "") { close(out); system("mv -f '" out "' '" prev "'") }
  prev = FILENAME; out = FILENAME ".$$$"
}

{
  line = substr($0, 1, 100)
  if (line ~ /^[!#$%&()*0-9A-Z^]/) {
    split(line, w, " ")
    age = today - daynumber(substr(w[3], 1, 8))
    inexpired = (age > numdays)
    if (inexpired) { print line > report; lastage = age }
  } else if (inexpired && line ~ /^ *\|/) {
    print line > report
  } else if (inexpired) {
    print "| File is " lastage " days old" > report
    inexpired = 0
  }
  print line > out
}

END { if (out != "") { close(out); system("mv -f '" out "' '" prev "'") } }
