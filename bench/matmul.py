# Nested loops over arrays: multiply two n*n matrices of doubles.
def matrix(n, seed):
    return [[float((i * seed + j) % 17) - 8.0 for j in range(n)] for i in range(n)]


def multiply(a, b, n):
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
    return c


def trace(m, n):
    t = 0.0
    for i in range(n):
        t += m[i][i]
    return t


n = 200
c = multiply(matrix(n, 3), matrix(n, 5), n)
print(int(trace(c, n)), int(c[7][11]))
