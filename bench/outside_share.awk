# Share of instructions outside stb_image, libpng and zlib, from a callgrind output file:
# everything minus what the calls from the program into those libraries cost with all they
# call in turn (libc's memcpy for zlib, say), plus what the libraries' calls back into the
# program cost (its allocator, say).
function named(line, kind,   rest, id) {
  rest = substr(line, index(line, "=") + 1)
  if (rest !~ /^\(/) return rest
  id = substr(rest, 2, index(rest, ")") - 2)
  rest = substr(rest, index(rest, ")") + 2)
  if (rest != "") names[kind, id] = rest
  return names[kind, id]
}
function library(object, function_name) {
  return object ~ /libz\.so|libpng16\.so/ || function_name ~ /^stbi/
}
function program(object, function_name) {
  return object ~ /\/tavrolin$/ && function_name !~ /^stbi/
}
/^ob=/ { object = named($0, "ob") }
/^fn=/ { fn = named($0, "fn") }
/^cob=/ { callee_object = named($0, "ob") }
/^cfn=/ { callee = named($0, "fn") }
/^calls=/ {
  getline cost_line
  n = split(cost_line, cost, " ")
  target = callee_object != "" ? callee_object : object
  from_library = library(object, fn)
  to_library = library(target, callee)
  if (!from_library && to_library) into += cost[n]
  if (from_library && program(target, callee)) back += cost[n]
  callee_object = ""
  next
}
/^summary:/ { total = $2 }
END { printf "%.1f%%\n", 100 * (total - into + back) / total }
