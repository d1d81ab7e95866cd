# Prefix sums over a list and range queries answered from them.
def run(n, queries):
    values = []
    seed = 7
    for i in range(n):
        seed = (seed * 75 + 74) % 65537
        values.append(seed % 1000)
    prefix = [0]
    for i in range(n):
        prefix.append(prefix[i] + values[i])
    checksum = 0
    for q in range(queries):
        seed = (seed * 75 + 74) % 65537
        a = seed % n
        seed = (seed * 75 + 74) % 65537
        b = seed % n
        if a > b:
            a, b = b, a
        checksum = (checksum + prefix[b + 1] - prefix[a]) % 1000007
    best = 0
    for i in range(n - 99):
        window = prefix[i + 100] - prefix[i]
        if window > best:
            best = window
    print(prefix[n], checksum, best)


run(300000, 600000)
