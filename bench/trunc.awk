# The work of a /TRUNC run on the benchmark board, done by mawk in one process, as the
# yardstick of the benchmark's truncation figure: classify every line, take the date field
# of entry lines and compute its age in days (daynumber.awk), cut the file of
# each expired entry to zero bytes (printf "" into it: the script's own redirection opens
# it with O_TRUNC), write "DELETED " over the entry's date field (columns 24 to 31) and keep
# its continuation lines, write the new text of each listing that changed beside it as
# NAME.$$$, and at the end rename them all over their listings in one pass: one sh, given
# the whole board's list of mv commands (sh starts one mv for each changed listing, a
# hundred on the benchmark's board against a hundred thousand truncations).
#   mawk -v today=DAYNUMBER -v numdays=730 -v files=DOWNLOAD-ROOT -f daynumber.awk -f trunc.awk LISTING...
# The download directory of listing DIRn is taken as DOWNLOAD-ROOT/An, as the benchmark
# board lays it out.
#
# Left out, against a real run: reading PCBOARD.DAT, the conference file and the DIR-list
# records; the exclude file; entries already marked DELETED or OFF-LINE (read as dates);
# names that could reach outside the download directory; the look at each file before it
# is cut (link, directory, lock, missing file); the tally of bytes freed; the progress log;
# a Ctrl-Z at the end of a listing; the syncs of the new texts and of the directories, the
# looks for appended lines, the owner and rights of the old listing, and its backup.
BEGIN { RS = "\r\n"; ORS = "\r\n"; renames = ""; unchanged = "" }

# Done with a listing: its new text is closed and, when anything in it changed, put on
# the list of renames; those that did not change lose their temporary files in one rm.
function finish() {
  if (out == "") return
  close(out)
  if (changed) renames = renames "mv -f '" out "' '" prev "'\n"
  else unchanged = unchanged " '" out "'"
}

FNR == 1 {
  finish()
  prev = FILENAME; out = FILENAME ".$$$"; changed = 0
  area = FILENAME; sub(/.*\/DIR/, "", area); dir = files "/A" area "/"
}

{
  line = substr($0, 1, 100)
  if (line ~ /^[!#$%&()*0-9A-Z^]/) {
    split(line, w, " ")
    if (today - daynumber(substr(w[3], 1, 8)) > numdays) {
      file = dir w[1]
      printf "" > file
      close(file)
      print substr($0, 1, 23) "DELETED " substr($0, 32) > out
      changed = 1
      next
    }
  }
  print > out
}

END {
  finish()
  if (unchanged != "") renames = renames "rm -f" unchanged "\n"
  if (renames != "") { printf "%s", renames | "sh"; close("sh") }
}
