# Counting words in a dictionary keyed by strings as a script: module variables.
vocabulary = ["word" + str(i) for i in range(2000)]
text = []
seed = 1
for i in range(50000):
    seed = (seed * 75 + 74) % 65537
    text.append(vocabulary[(seed % 2000) * (seed % 3) // 2])
counts = {}
for r in range(40):
    for w in text:
        if w in counts:
            counts[w] = counts[w] + 1
        else:
            counts[w] = 1
most = 0
distinct = 0
for w in vocabulary:
    c = counts.get(w, 0)
    if c > 0:
        distinct += 1
    if c > most:
        most = c
print(distinct, most, counts["word7"])
