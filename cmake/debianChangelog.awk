# Turns CHANGELOG.md into the changelog that Debian's tools read
# (apt-listchanges, lintian): one entry per "## VERSION (YYYY-MM-DD)"
# section, each bullet or paragraph of the section one "*" item, wrapped to
# fit in 80 columns.
#
#   awk -v package=NAME -v maintainer='NAME <ADDRESS>' -f debianChangelog.awk CHANGELOG.md

function flushItem(    words, count, i, line) {
    if (item == "")
        return
    gsub(/`/, "", item)
    count = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= count; i++) {
        if (length(line) + 1 + length(words[i]) > 78) {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
    item = ""
}

# Debian's tools want each entry later than the one below it: releases of
# one day get that day's last minutes, the newest the latest.
function flushEntry(    command, stamp) {
    flushItem()
    if (version == "")
        return
    sameDay = (date == lastDate) ? sameDay + 1 : 0
    lastDate = date
    command = "LC_ALL=C TZ=UTC date -R -d '" date " 23:" sprintf("%02d", 59 - sameDay) ":00'"
    command | getline stamp
    close(command)
    print ""
    print " -- " maintainer "  " stamp
    version = ""
}

/^## / {
    flushEntry()
    if (entries++)
        print ""
    version = $2
    date = $3
    gsub(/[()]/, "", date)
    print package " (" version ") unstable; urgency=medium"
    print ""
    next
}
version == "" { next }
/^- / { flushItem(); item = substr($0, 3); next }
/^[ \t]*$/ { flushItem(); next }
{ sub(/^[ \t]+/, ""); item = (item == "" ? $0 : item " " $0) }
END { flushEntry() }
