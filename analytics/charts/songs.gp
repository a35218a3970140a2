load dir . "/common.gp"
set title "Songs started, continued, finished and failed (song, difficulty)"
plot data using 3:xtic(stringcolumn(1) . " " . stringcolumn(2)) title columnheader(3), \
     '' using 4 title columnheader(4), '' using 5 title columnheader(5), '' using 6 title columnheader(6)
