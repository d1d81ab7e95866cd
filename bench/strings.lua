-- String building and interning: numbers to text, concatenation, equal
-- strings built again and again, and one join at the end.
local function run(n)
  local parts = {}
  local total = 0
  local hits = 0
  for i = 0, n - 1 do
    local s = "key" .. (i % 1000)
    if s == "key7" then hits = hits + 1 end
    total = total + #s
    parts[#parts + 1] = s
  end
  local joined = table.concat(parts, ",")
  print(total .. " " .. hits .. " " .. #joined)
end

run(1000000)
