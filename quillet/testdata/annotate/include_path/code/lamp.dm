/obj/lamp
