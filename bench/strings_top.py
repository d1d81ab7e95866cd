# String building and interning as a script: the loop and its state at the
# top level.
parts = []
total = 0
hits = 0
for i in range(1000000):
    s = "key" + str(i % 1000)
    if s == "key7":
        hits += 1
    total += len(s)
    parts.append(s)
joined = ",".join(parts)
print(total, hits, len(joined))
