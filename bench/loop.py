# A tight integer loop.
def run(n):
    total = 0
    for i in range(n):
        total += i % 7
    return total


print(run(30000000))
