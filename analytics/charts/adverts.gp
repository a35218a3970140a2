load dir . "/common.gp"
set title "Adverts per kind (fill rate = shown / asked)"
set xtics norotate center
plot data using 2:xtic(stringcolumn(1) . " (fill " . stringcolumn(6) . ")") title columnheader(2), \
     '' using 3 title columnheader(3), '' using 4 title columnheader(4), '' using 5 title columnheader(5)
