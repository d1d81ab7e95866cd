# Prefix sums and range queries as a script: the lists and counters in module
# variables.
n = 300000
values = []
seed = 7
for i in range(n):
    seed = (seed * 75 + 74) % 65537
    values.append(seed % 1000)
prefix = [0]
for i in range(n):
    prefix.append(prefix[i] + values[i])
checksum = 0
for q in range(600000):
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
