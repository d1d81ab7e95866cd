# String building and interning: numbers to text, concatenation, equal
# strings built again and again, and one join at the end.
def run(n):
    parts = []
    total = 0
    hits = 0
    for i in range(n):
        s = "key" + str(i % 1000)
        if s == "key7":
            hits += 1
        total += len(s)
        parts.append(s)
    joined = ",".join(parts)
    print(total, hits, len(joined))


run(1000000)
