# A question with no answer yet: a chart that says so.
set terminal pngcairo size 960,540 font "sans,12" noenhanced
set output out
unset border
unset tics
unset key
set label 1 title . ": no data yet" at graph 0.5, 0.5 center
set xrange [0:1]
set yrange [0:1]
plot 2 notitle
