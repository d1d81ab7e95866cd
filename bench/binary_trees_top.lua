-- Allocation and collection as a script: the driver loop at the top level.
local function bottomUp(depth)
  if depth == 0 then return {} end
  depth = depth - 1
  return { bottomUp(depth), bottomUp(depth) }
end

local function check(tree)
  if tree[1] then
    return 1 + check(tree[1]) + check(tree[2])
  end
  return 1
end

local maxDepth = 14
print("stretch " .. (maxDepth + 1) .. " " .. check(bottomUp(maxDepth + 1)))
local longLived = bottomUp(maxDepth)
for depth = 4, maxDepth, 2 do
  local iterations = math.floor(2 ^ (maxDepth - depth + 4))
  local sum = 0
  for _ = 1, iterations do
    sum = sum + check(bottomUp(depth))
  end
  print(iterations .. " trees of depth " .. depth .. " " .. sum)
end
print("long lived " .. maxDepth .. " " .. check(longLived))
