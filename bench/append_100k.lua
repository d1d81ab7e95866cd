-- Appending 100,000 one-letter strings to one string: the cost of each
-- append grows with the string's length.
local function run(n)
  local s = ""
  local pieces = {"a", "b", "c", "d"}
  for i = 0, n - 1 do
    s = s .. pieces[i % 4 + 1]
  end
  local _, count = s:gsub("abcd", "")
  print(#s .. " " .. count)
end

run(100000)
