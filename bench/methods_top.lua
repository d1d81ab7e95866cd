-- Method calls on objects, from a top-level loop.
local Counter = {}
Counter.__index = Counter

function Counter.new(step)
  return setmetatable({ step = step, count = 0, sum = 0 }, Counter)
end

function Counter:add(x)
  self.count = self.count + 1
  self.sum = self.sum + x * self.step
end

function Counter:total()
  return self.sum
end

local Point = {}
Point.__index = Point

function Point.new(x, y)
  return setmetatable({ x = x, y = y }, Point)
end

function Point:dot(other)
  return self.x * other.x + self.y * other.y
end

local c = Counter.new(3)
local p = Point.new(2, 3)
local q = Point.new(5, 7)
for i = 0, 2000000 - 1 do
  c:add(i % 10)
  c:add(p:dot(q) % 5)
end
print(c:total() + c.count)
