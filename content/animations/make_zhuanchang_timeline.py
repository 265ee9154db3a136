#!/usr/bin/env python3
"""Writes zhuanchangTimeline.playable: the showcase transition, sampled every 0.1 s into linear keys.

Run from the repository root: python3 content/animations/make_zhuanchang_timeline.py
"""
import json, math
D = 2.6
def smooth(t):
    """Ease in and out over a whole move."""
    return t*t*(3-2*t)
def keys(f, step=0.1):
    out=[]; n=int(round(D/step))
    for i in range(n+1):
        t=i*step; v=f(t/D)
        out.append([round(t,3)]+[round(c,3) for c in v])
    return out
# u runs 0..1 over the timeline.
# The camera: from the board camera's pose up and round to the left, then in front of the hall.
def cam_pos(u):
    s=smooth(u)
    return [-14*math.sin(math.pi*s), 26+(33.5-26)*smooth(min(1,u*1.4)), -6+48*s]
def cam_rot(u):
    # Looks at a point a little above the picture, blending in from the board camera's pose.
    c=cam_pos(u); p=pic_pos(u)
    d=[p[0]-c[0], p[1]+2-c[1], p[2]-c[2]]
    yaw=math.degrees(math.atan2(d[0], d[2]))
    pitch=math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    w=smooth(min(1,u*2.5))
    return [60+(pitch-60)*w, yaw*w, 0]
# The picture: rises off the board ahead of the camera, turning upright to face it.
def pic_pos(u):
    return [0, 33*smooth(min(1,u*1.25)), 74*smooth(min(1,u*1.6))]
def pic_rot(u):
    s=smooth(u)
    return [-90*smooth(min(1,u*1.2)), -20*math.sin(math.pi*s), 0]
def clip(pos, rot):
    return {"start":0,"duration":D,"kind":"transform","params":{"ease":"Linear","position":pos,"rotation":rot}}
tl={"duration":D,"tracks":[
  {"name":"Animation Track","clips":[clip(keys(pic_pos),keys(pic_rot))]},
  {"name":"Animation Track (1)","clips":[clip(keys(cam_pos),keys(cam_rot))]},
  {"name":"Animation Track (2)","clips":[{"start":0,"duration":D,"kind":"transform","params":{"position":[[0,0,30,20]],"rotation":[[0,45,-25,0]]}}]}]}
s=json.dumps(tl,separators=(",",":")).replace("],[","],\n  [")
open("content/animations/zhuanchangTimeline.playable","w").write(s+"\n")
