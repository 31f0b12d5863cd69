# Counts how often each word occurs, ignoring case, most frequent first.
{
	for (i = 1; i <= NF; i++)
		count[tolower($i)]++
}
END {
	PROCINFO["sorted_in"] = "@val_num_desc"
	for (w in count)
		printf "%-6s %d\n", w, count[w]
}
