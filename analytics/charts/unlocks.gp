load dir . "/common.gp"
set title "Songs unlocked, by how"
set xtics norotate center
plot data using 2:xtic(1) title columnheader(2), '' using 3 title columnheader(3), '' using 4 title columnheader(4)
