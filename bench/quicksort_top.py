# Sorting as a script: the driver loop at module level.
def quicksort(xs, low, high):
    while low < high:
        pivot = xs[(low + high) // 2]
        i = low
        j = high
        while i <= j:
            while xs[i] < pivot:
                i += 1
            while xs[j] > pivot:
                j -= 1
            if i <= j:
                xs[i], xs[j] = xs[j], xs[i]
                i += 1
                j -= 1
        if j - low < high - i:
            quicksort(xs, low, j)
            low = i
        else:
            quicksort(xs, i, high)
            high = j


n = 50000
checksum = 0
seed = 11
for r in range(6):
    xs = []
    for i in range(n):
        seed = (seed * 75 + 74) % 65537
        xs.append(seed)
    ys = list(xs)
    quicksort(xs, 0, n - 1)
    ys.sort()
    for i in range(0, n, 97):
        if xs[i] != ys[i]:
            print("mismatch at", i)
        checksum = (checksum + xs[i] * (i % 7)) % 1000007
print(checksum)
