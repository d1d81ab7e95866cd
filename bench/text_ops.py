# Splitting, joining, searching and changing the case of lines of text.
def run(rounds):
    words = ["alpha", "beta", "gamma", "delta", "coin", "jump", "level", "score", "enemy", "power"]
    lines = []
    for i in range(200):
        parts = [words[(i * 7 + j * 3) % 10] for j in range(8)]
        lines.append(" ".join(parts))
    total = 0
    found = 0
    upper_length = 0
    for _ in range(rounds):
        for line in lines:
            parts = line.split(" ")
            total += len(parts)
            if line.find("coin") >= 0:
                found += 1
            joined = ",".join(parts)
            upper_length += len(joined.upper())
    print(total, found, upper_length)


run(1500)
