# The clip-muscle slot names written out from their field list, each with
# zlib's CRC-32; prints "slot crc name" per slot.
import zlib

AXES3 = [".x", ".y", ".z"]
AXES4 = [".x", ".y", ".z", ".w"]
MUSCLES = [
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
    "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out",
    "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up",
    "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out",
    "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
    "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out",
]
FINGERS = ["Thumb", "Index", "Middle", "Ring", "Little"]
FINGER_VALUES = ["1 Stretched", "Spread", "2 Stretched", "3 Stretched"]
TDOF_BONES = ["Spine", "Chest", "UpperChest", "Neck", "Head", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToes",
              "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToes", "LeftShoulder", "LeftUpperArm",
              "LeftLowerArm", "LeftHand", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand"]

names = ["Motion" + c + a for c, axes in (("T", AXES3), ("Q", AXES4)) for a in axes]
names += ["Root" + c + a for c, axes in (("T", AXES3), ("Q", AXES4)) for a in axes]
for bone in ["LeftFoot", "RightFoot", "LeftHand", "RightHand"]:
    names += [bone + "T" + a for a in AXES3] + [bone + "Q" + a for a in AXES4]
names += MUSCLES
for side in ["LeftHand.", "RightHand."]:
    names += [side + f + "." + v for f in FINGERS for v in FINGER_VALUES]
for bone in TDOF_BONES:
    names += [bone + "TDOF" + a for a in AXES3]
assert len(names) == 200
for slot, name in enumerate(names):
    print(slot, zlib.crc32(name.encode()), name)
