# Loads the SpriteFrames resource that tavrolin-pack wrote into res://out/ and checks it against
# what make-inputs.mjs expects of its inputs: every animation's name, frame count, order, speed
# and loop, each frame's untrimmed size, and its AtlasTexture's region, margin and pixels
# against the sprite file it came from. Prints a PASS or FAIL line a check; exits 0 or 1.
#   godot3-server --path PROJECT -s res://check_frames.gd EXPECT.json
extends SceneTree

var failures = 0


func check(ok, what):
	print(("PASS: " if ok else "FAIL: ") + what)
	if not ok:
		failures += 1
	return ok


func rgba(image):
	var copy = image.duplicate()
	copy.convert(Image.FORMAT_RGBA8)
	copy.lock()
	return copy


# The number of pixels of `image` (locked) inside `rect` whose alpha is above 0.
func visible_in(image, rect):
	var count = 0
	for y in range(rect.position.y, rect.end.y):
		for x in range(rect.position.x, rect.end.x):
			if image.get_pixel(x, y).a8 > 0:
				count += 1
	return count


# Whether the pixels of `a` at `at_a` and of `b` at `at_b`, `size` of them, are the same, all
# channels of a visible pixel and the alpha of a transparent one.
func same_pixels(a, at_a, b, at_b, size):
	for y in range(size.y):
		for x in range(size.x):
			var p = a.get_pixel(at_a.x + x, at_a.y + y)
			var q = b.get_pixel(at_b.x + x, at_b.y + y)
			if p.a8 != q.a8 or (p.a8 > 0 and (p.r8 != q.r8 or p.g8 != q.g8 or p.b8 != q.b8)):
				return false
	return true


func check_frame(texture, frame, what):
	if not check(texture is AtlasTexture, what + " is an AtlasTexture"):
		return
	var source_rect = Rect2(frame.x, frame.y, frame.w, frame.h)
	check(texture.get_size() == source_rect.size,
			what + " keeps its untrimmed size %s (is %s)" % [source_rect.size, texture.get_size()])
	var region = texture.region
	var margin = texture.margin
	check(margin.size == source_rect.size - region.size,
			what + " margin %s makes up its trimmed size %s" % [margin, region.size])
	check(texture.atlas.resource_path.begins_with("res://out/sheet"),
			what + " is on a sheet: " + texture.atlas.resource_path)
	var sheet = rgba(texture.atlas.get_data())
	var source = Image.new()
	if not check(source.load(frame.png) == OK, what + " source " + frame.png + " loads"):
		return
	source = rgba(source)
	var inside = Rect2(source_rect.position + margin.position, region.size)
	check(Rect2(Vector2(), sheet.get_size()).encloses(region), what + " region %s is on its sheet" % region)
	check(source_rect.encloses(inside) and visible_in(source, inside) == visible_in(source, source_rect),
			what + " offset %s holds every visible pixel" % margin.position)
	check(same_pixels(sheet, region.position, source, inside.position, region.size),
			what + " pixels match its sprite")


func check_animation(frames, expected):
	var name = expected.name
	if not check(frames.has_animation(name), "animation '%s' is there" % name):
		return
	var count = frames.get_frame_count(name)
	check(count == expected.frames.size(), "'%s' has %d frames (has %d)" % [name, expected.frames.size(), count])
	var speed = frames.get_animation_speed(name)
	check(abs(speed - expected.speed) < 1e-4, "'%s' plays at %s (at %s)" % [name, expected.speed, speed])
	check(frames.get_animation_loop(name), "'%s' loops" % name)
	for k in range(min(count, expected.frames.size())):
		check_frame(frames.get_frame(name, k), expected.frames[k], "'%s' frame %d" % [name, k])


func run(expect_path):
	var file = File.new()
	if not check(file.open(expect_path, File.READ) == OK, "reads " + expect_path):
		return
	var expected = JSON.parse(file.get_as_text()).result
	file.close()
	var frames = load("res://out/frames.tres")
	if not check(frames is SpriteFrames, "res://out/frames.tres loads as SpriteFrames"):
		return
	var names = []
	for animation in expected.animations:
		names.append(animation.name)
		check_animation(frames, animation)
	var found = Array(frames.get_animation_names())
	names.sort()
	found.sort()
	check(found == names, "the animations are those expected, no more: %s" % [found])


func _init():
	var args = OS.get_cmdline_args()
	run(args[args.size() - 1])
	print("%d failed" % failures)
	OS.exit_code = 1 if failures > 0 else 0
	quit()
