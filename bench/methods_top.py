# Method calls on objects in module variables, from a top-level loop.
class Counter:
    def __init__(self, step):
        self.step = step
        self.count = 0
        self.sum = 0

    def add(self, x):
        self.count = self.count + 1
        self.sum = self.sum + x * self.step

    def total(self):
        return self.sum


class Point:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def dot(self, other):
        return self.x * other.x + self.y * other.y


c = Counter(3)
p = Point(2, 3)
q = Point(5, 7)
for i in range(2000000):
    c.add(i % 10)
    c.add(p.dot(q) % 5)
print(c.total() + c.count)
