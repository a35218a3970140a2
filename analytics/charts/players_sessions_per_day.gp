load dir . "/common.gp"
set title "Players and sessions per day"
plot data using 2:xtic(1) title columnheader(2), '' using 3 title columnheader(3)
