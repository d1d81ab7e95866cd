# Nested loops over arrays at the top level: multiply two n*n matrices of doubles.
n = 200


def matrix(seed):
    return [[float((i * seed + j) % 17) - 8.0 for j in range(n)] for i in range(n)]


a = matrix(3)
b = matrix(5)
c = []
for i in range(n):
    ai = a[i]
    row = []
    for j in range(n):
        total = 0.0
        for k in range(n):
            total += ai[k] * b[k][j]
        row.append(total)
    c.append(row)
t = 0.0
for i in range(n):
    t += c[i][i]
print(int(t), int(c[7][11]))
