# Counting primes with an array of flags as a script: the loops at module level.
import math

n = 1000000
limit = int(math.sqrt(n))
total = 0
count = 0
for r in range(4):
    composite = [0] * (n + 1)
    count = 0
    for i in range(2, n + 1):
        if composite[i] == 0:
            count += 1
            if i <= limit:
                for j in range(i * i, n + 1, i):
                    composite[j] = 1
    total += count
print(count, total - count)
