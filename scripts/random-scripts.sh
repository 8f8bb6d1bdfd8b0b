# Random scripts for the byte comparisons between builds (cross-check.sh,
# web-compare.sh); sourced.

# write_random_scripts VYX COUNT DIR: COUNT script texts in DIR, each with
# effect i % 59 + 1 first, so every id appears, then two more; about half of
# each effect's words drawn small (clamps and negatives included), the
# tileable flag and the random generator drawn too. The word counts come from
# `vyx effects ID`; the image layers' stored-length words are left alone; the
# image layers carry layer.bmp. Fixed seed: the same set every run.
write_random_scripts() {
  local id
  # Each kind's first line ends "words 3 .. LAST".
  for id in $(seq 1 59); do "$1" effects "$id" | sed -n 1p; done | awk -v count="$2" -v dir="$3" '
    { words[$2] = $NF - 2 }
    END {
      srand(25)
      for (i = 0; i < count; ++i) {
        f = sprintf("%s/random-%03d.txt", dir, i)
        printf "width 288\nheight 240\nbuffers 3\nrandom-mode %d\n", i % 2 > f
        for (k = 0; k < 3; ++k) {
          id = k == 0 ? i % 59 + 1 : int(rand() * 59) + 1
          printf "effect %d%s\n", id, rand() < 0.5 ? " tileable" : "" > f
          if (id == 40 || id == 47) printf "  image \"layer.bmp\"%s\n", i % 2 ? " compressed" : "" > f
          for (w = 3; w < 3 + words[id]; ++w) {
            if ((id == 40 || id == 47) && (w == 3 || w == 13)) continue
            if (rand() < 0.5) printf "  w%d = %d\n", w, int(rand() * 105) - 5 > f
          }
        }
        close(f)
      }
    }'
}
