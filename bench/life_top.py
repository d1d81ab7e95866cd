# A game of life as a script: the grids and the generation loop at module level.
h = 64
w = 64
a = [[0] * w for _ in range(h)]
b = [[0] * w for _ in range(h)]
seed = 42
for y in range(h):
    for x in range(w):
        seed = (seed * 75 + 74) % 65537
        if seed % 3 == 0:
            a[y][x] = 1
for g in range(100):
    grid, nxt = (a, b) if g % 2 == 0 else (b, a)
    for y in range(h):
        up = (y + h - 1) % h
        down = (y + 1) % h
        for x in range(w):
            left = (x + w - 1) % w
            right = (x + 1) % w
            n = (grid[up][left] + grid[up][x] + grid[up][right] + grid[y][left] + grid[y][right]
                 + grid[down][left] + grid[down][x] + grid[down][right])
            if n == 3 or (n == 2 and grid[y][x] == 1):
                nxt[y][x] = 1
            else:
                nxt[y][x] = 0
alive = 0
for y in range(h):
    for x in range(w):
        alive += a[y][x]
print(alive)
