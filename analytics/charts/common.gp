# What every chart shares: a PNG of 960 x 540, bars grouped by the first column(s), one bar
# per figure, the figures' names from the header line. Called with data (a tab-separated
# answer with a header line) and out (the PNG) set.
set terminal pngcairo size 960,540 font "sans,10" noenhanced
set output out
set datafile separator "\t"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set grid ytics
set yrange [0:*]
set key outside right top
set xtics rotate by -30 left nomirror
