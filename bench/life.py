# A game of life on a 2-D grid that wraps at the edges.
def step(grid, nxt, h, w):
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


def run(h, w, generations):
    a = [[0] * w for _ in range(h)]
    b = [[0] * w for _ in range(h)]
    seed = 42
    for y in range(h):
        for x in range(w):
            seed = (seed * 75 + 74) % 65537
            if seed % 3 == 0:
                a[y][x] = 1
    for _ in range(generations // 2):
        step(a, b, h, w)
        step(b, a, h, w)
    print(sum(sum(row) for row in a))


run(64, 64, 100)
