load dir . "/common.gp"
set title "Sessions by length (whole minutes from the first record to the last)"
set xtics norotate center
unset key
plot data using 2:xtic(1) title columnheader(2)
