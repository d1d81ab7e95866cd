# Appending short pieces to one string as a script: the strings in module variables.
n = 20000
s = ""
pieces = ["ab", "cde", "f", "gh"]
for i in range(n):
    s = s + pieces[i % 4]
t = ""
for i in range(n // 10):
    t = t + str(i) + ","
print(len(s), len(t), s.count("fgh"), t.find("999,"))
