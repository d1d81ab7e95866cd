# Callbacks and closures as a script: the driver loop at module level.
def map_list(xs, f):
    out = []
    for x in xs:
        out.append(f(x))
    return out


def filter_list(xs, keep):
    out = []
    for x in xs:
        if keep(x):
            out.append(x)
    return out


def reduce_list(xs, f, start):
    acc = start
    for x in xs:
        acc = f(acc, x)
    return acc


def counter():
    count = 0

    def tick():
        nonlocal count
        count += 1
        return count
    return tick


xs = list(range(10000))
total = 0
tick = counter()
for r in range(60):
    scale = r % 5 + 1
    scaled = map_list(xs, lambda x: x * scale)
    even = filter_list(scaled, lambda x: x % 2 == 0)
    total = (total + reduce_list(even, lambda a, b: (a + b) % 1000003, 0)) % 1000003
    tick()
print(total, tick())
