# Allocation and collection as a script: the driver loop at the top level.
def bottom_up(depth):
    if depth == 0:
        return (None, None)
    depth -= 1
    return (bottom_up(depth), bottom_up(depth))


def check(tree):
    left, right = tree
    if left is None:
        return 1
    return 1 + check(left) + check(right)


max_depth = 14
print("stretch %d %d" % (max_depth + 1, check(bottom_up(max_depth + 1))))
long_lived = bottom_up(max_depth)
for depth in range(4, max_depth + 1, 2):
    iterations = 1 << (max_depth - depth + 4)
    total = 0
    for _ in range(iterations):
        total += check(bottom_up(depth))
    print("%d trees of depth %d %d" % (iterations, depth, total))
print("long lived %d %d" % (max_depth, check(long_lived)))
