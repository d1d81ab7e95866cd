-- Recursive calls as a script: the sum of fib(0) .. fib(30) at the top level.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local total = 0
for i = 0, 30 do
  total = total + fib(i)
end
print(total)
