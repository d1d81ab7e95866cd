-- Higher-order code: callbacks over lists and closures that keep state.
local function mapList(xs, f)
  local out = {}
  for i = 1, #xs do out[#out + 1] = f(xs[i]) end
  return out
end

local function filterList(xs, keep)
  local out = {}
  for i = 1, #xs do
    local x = xs[i]
    if keep(x) then out[#out + 1] = x end
  end
  return out
end

local function reduceList(xs, f, start)
  local acc = start
  for i = 1, #xs do acc = f(acc, xs[i]) end
  return acc
end

local function counter()
  local count = 0
  return function() count = count + 1 return count end
end

local function run(n, rounds)
  local xs = {}
  for i = 0, n - 1 do xs[i + 1] = i end
  local total = 0
  local tick = counter()
  for r = 0, rounds - 1 do
    local scale = r % 5 + 1
    local scaled = mapList(xs, function(x) return x * scale end)
    local even = filterList(scaled, function(x) return x % 2 == 0 end)
    total = (total + reduceList(even, function(a, b) return (a + b) % 1000003 end, 0)) % 1000003
    tick()
  end
  print(total .. " " .. tick())
end

run(10000, 60)
