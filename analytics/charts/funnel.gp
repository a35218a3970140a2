load dir . "/common.gp"
set title "From the first start to the first unlocked song (players)"
unset key
plot data using 2:xtic(1) title columnheader(2)
