# Building one long string by appending short pieces in a loop.
def run(n):
    s = ""
    pieces = ["ab", "cde", "f", "gh"]
    for i in range(n):
        s = s + pieces[i % 4]
    t = ""
    for i in range(n // 10):
        t = t + str(i) + ","
    print(len(s), len(t), s.count("fgh"), t.find("999,"))


run(20000)
