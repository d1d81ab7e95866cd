# Counting primes with an array of flags, sieved several times.
import math


def sieve(n):
    composite = [0] * (n + 1)
    limit = int(math.sqrt(n))
    count = 0
    for i in range(2, n + 1):
        if composite[i] == 0:
            count += 1
            if i <= limit:
                for j in range(i * i, n + 1, i):
                    composite[j] = 1
    return count


def run(n, rounds):
    total = 0
    for _ in range(rounds):
        total += sieve(n)
    print(sieve(n), total)


run(1000000, 3)
