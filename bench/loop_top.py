# A tight integer loop at the top level.
n = 30000000
total = 0
for i in range(n):
    total += i % 7
print(total)
