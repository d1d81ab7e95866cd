# Map insert and lookup as a script: the dictionaries and counters in module
# variables.
n = 200000
m = {}
for i in range(n):
    m[(i * 7919) % 1000003] = i
found = 0
total = 0
for i in range(n):
    k = (i * 31) % 1000003
    if k in m:
        found += 1
        total = (total + m[k]) % 1000000
words = ["w" + str(i) for i in range(500)]
counts = {}
for i in range(n):
    w = words[(i * 13) % 500]
    counts[w] = counts.get(w, 0) + 1
print(found, total, len(m), len(counts), counts["w42"])
